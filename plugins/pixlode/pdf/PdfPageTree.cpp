#include "PdfPageTree.h"

#include <QByteArray>

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
// Deeper objects come out of the PDF library's parser as null, so nothing below this depth links nodes there.
constexpr int MaxNesting = 64;
// Object streams hold a few hundred small objects; the caps keep a compression bomb from taking the memory.
constexpr size_t MaxInflatedStream = size_t(64) << 20;
constexpr size_t MaxInflatedTotal = size_t(256) << 20;
// Bytes the lexer may read per byte scanned. Sound files read each byte about once; objects that never end (an
// unclosed string) would otherwise make every later "obj" read to the end of the file.
constexpr size_t ReadsPerByte = 16;

bool IsWhitespace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

bool IsRegular(char c)
{
    return !IsWhitespace(c) && !IsDelimiter(c);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct sToken
{
    enum Kind
    {
        End,
        Integer,
        Name,
        Keyword,
        DictOpen,
        DictClose,
        ArrayOpen,
        ArrayClose,
        Other
    } kind = End;
    long long integer = 0;
    // The decoded name or the keyword.
    std::string text;
};

// The shared allowance of bytes the lexers may still read.
struct sBudget
{
    size_t remaining = 0;
    bool exhausted = false;
};

class Lexer
{
public:
    Lexer(const char* begin, const char* end, sBudget& budget) : m_position(begin), m_end(end), m_budget(budget) {}

    const char* Position() const { return m_position; }

    sToken Next()
    {
        const char* const start = m_position;
        sToken token = Read();
        const size_t read = size_t(m_position - start);
        if (read > m_budget.remaining) {
            m_budget.remaining = 0;
            m_budget.exhausted = true;
            m_position = m_end;
            return sToken();
        }
        m_budget.remaining -= read;
        return token;
    }

private:
    sToken Read()
    {
        SkipWhitespaceAndComments();
        sToken token;
        if (m_position == m_end)
            return token;
        const char c = *m_position++;
        switch (c) {
        case '/':
            token.kind = sToken::Name;
            while (m_position != m_end && IsRegular(*m_position)) {
                const char n = *m_position++;
                if (n == '#' && m_end - m_position >= 2 && HexValue(m_position[0]) >= 0 &&
                    HexValue(m_position[1]) >= 0) {
                    token.text.push_back(char(HexValue(m_position[0]) * 16 + HexValue(m_position[1])));
                    m_position += 2;
                } else {
                    token.text.push_back(n);
                }
            }
            return token;
        case '(':
            SkipLiteralString();
            token.kind = sToken::Other;
            return token;
        case '<':
            if (m_position != m_end && *m_position == '<') {
                ++m_position;
                token.kind = sToken::DictOpen;
            } else {
                while (m_position != m_end && *m_position++ != '>') {
                }
                token.kind = sToken::Other;
            }
            return token;
        case '>':
            if (m_position != m_end && *m_position == '>') {
                ++m_position;
                token.kind = sToken::DictClose;
            } else {
                token.kind = sToken::Other;
            }
            return token;
        case '[':
            token.kind = sToken::ArrayOpen;
            return token;
        case ']':
            token.kind = sToken::ArrayClose;
            return token;
        default:
            break;
        }
        if (IsDelimiter(c)) {
            token.kind = sToken::Other;
            return token;
        }
        const char* const start = m_position - 1;
        while (m_position != m_end && IsRegular(*m_position))
            ++m_position;
        token.text.assign(start, m_position);
        if (std::all_of(token.text.begin(), token.text.end(), [](char d) { return d >= '0' && d <= '9'; })) {
            token.kind = sToken::Integer;
            // Saturates: no object number or count this scan uses comes near it.
            for (char d : token.text)
                token.integer = std::min(token.integer * 10 + (d - '0'), (1LL << 40));
        } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.') {
            token.kind = sToken::Other;
        } else {
            token.kind = sToken::Keyword;
        }
        return token;
    }

    void SkipWhitespaceAndComments()
    {
        while (m_position != m_end) {
            if (IsWhitespace(*m_position)) {
                ++m_position;
            } else if (*m_position == '%') {
                while (m_position != m_end && *m_position != '\n' && *m_position != '\r')
                    ++m_position;
            } else {
                return;
            }
        }
    }

    // After the opening parenthesis: balanced parentheses, and a backslash hides the character after it.
    void SkipLiteralString()
    {
        int depth = 1;
        while (m_position != m_end) {
            const char c = *m_position++;
            if (c == '\\') {
                if (m_position != m_end)
                    ++m_position;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return;
            }
        }
    }

    const char* m_position;
    const char* const m_end;
    sBudget& m_budget;
};

// What the scan keeps of an object: references, names and integers, and the arrays and dictionaries holding them.
struct sValue
{
    enum Kind
    {
        Ref,
        Integer,
        Name,
        Array,
        Dict,
        Other,
        Stop
    } kind = Other;
    long long integer = 0;
    std::string name;
    std::vector<sValue> items;
    // A dictionary's keys, beside its values in items.
    std::vector<std::string> keys;

    const sValue* Find(const char* key) const
    {
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key)
                return &items[i];
        }
        return nullptr;
    }
};

bool EndsObject(const sToken& token)
{
    if (token.kind == sToken::End)
        return true;
    if (token.kind != sToken::Keyword)
        return false;
    return token.text == "obj" || token.text == "endobj" || token.text == "stream" || token.text == "endstream" ||
           token.text == "xref" || token.text == "trailer";
}

class Parser
{
public:
    explicit Parser(Lexer& lexer) : m_lexer(lexer) {}

    sValue ParseValue(int depth = 0) { return ParseFrom(Take(), depth); }

    // The token after the value, for the "stream" keyword.
    sToken NextToken() { return Take(); }

    const char* Position() const { return m_lexer.Position(); }

private:
    sToken Take()
    {
        if (m_queue.empty())
            return m_lexer.Next();
        sToken token = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        return token;
    }

    const sToken& Peek(size_t index)
    {
        while (m_queue.size() <= index)
            m_queue.push_back(m_lexer.Next());
        return m_queue[index];
    }

    sValue ParseFrom(sToken token, int depth)
    {
        sValue value;
        if (EndsObject(token)) {
            value.kind = sValue::Stop;
            return value;
        }
        switch (token.kind) {
        case sToken::Integer:
            if (Peek(0).kind == sToken::Integer && Peek(1).kind == sToken::Keyword && Peek(1).text == "R") {
                Take();
                Take();
                value.kind = sValue::Ref;
            } else {
                value.kind = sValue::Integer;
            }
            value.integer = token.integer;
            return value;
        case sToken::Name:
            value.kind = sValue::Name;
            value.name = std::move(token.text);
            return value;
        case sToken::ArrayOpen:
        case sToken::DictOpen:
            // Too deep: the contents are read as if they stood one level up, which keeps every reference.
            if (depth >= MaxNesting)
                return value;
            return token.kind == sToken::ArrayOpen ? ParseArray(depth + 1) : ParseDict(depth + 1);
        default:
            return value;
        }
    }

    sValue ParseArray(int depth)
    {
        sValue array;
        array.kind = sValue::Array;
        for (;;) {
            sToken token = Take();
            if (token.kind == sToken::ArrayClose || EndsObject(token))
                return array;
            sValue item = ParseFrom(std::move(token), depth);
            if (item.kind != sValue::Other)
                array.items.push_back(std::move(item));
        }
    }

    sValue ParseDict(int depth)
    {
        sValue dict;
        dict.kind = sValue::Dict;
        for (;;) {
            sToken key = Take();
            if (key.kind == sToken::DictClose || EndsObject(key))
                return dict;
            if (key.kind != sToken::Name)
                continue;
            sToken next = Take();
            // A key without a value ends the dictionary as the PDF library reads it.
            if (next.kind == sToken::DictClose)
                return dict;
            sValue item = ParseFrom(std::move(next), depth);
            if (item.kind == sValue::Stop)
                return dict;
            dict.keys.push_back(std::move(key.text));
            dict.items.push_back(std::move(item));
        }
    }

    Lexer& m_lexer;
    std::vector<sToken> m_queue;
};

// The links of all definitions of one object number.
struct sLinks
{
    // Objects named in /Kids arrays written in place.
    std::vector<int> kids;
    // Objects holding a /Kids array of their own.
    std::vector<int> kidsArrays;
    // For objects that are arrays: the objects they name, should a /Kids point here.
    std::vector<int> arrayItems;
};

int ObjectNumber(long long integer)
{
    return int(std::min(integer, (long long)(INT_MAX)));
}

void CollectRefs(const sValue& value, std::vector<int>& refs)
{
    if (value.kind == sValue::Ref)
        refs.push_back(ObjectNumber(value.integer));
    for (const sValue& item : value.items)
        CollectRefs(item, refs);
}

// Every /Kids of the value, at any depth, counts as the object's own: a kid written in place has no number of its
// own to be reached by.
void CollectKids(const sValue& value, sLinks& links)
{
    if (value.kind == sValue::Dict) {
        if (const sValue* kids = value.Find("Kids")) {
            if (kids->kind == sValue::Ref)
                links.kidsArrays.push_back(ObjectNumber(kids->integer));
            else
                CollectRefs(*kids, links.kids);
        }
    }
    for (const sValue& item : value.items)
        CollectKids(item, links);
}

bool IsFlate(const sValue* filter)
{
    if (filter && filter->kind == sValue::Array && filter->items.size() == 1)
        filter = &filter->items[0];
    return filter && filter->kind == sValue::Name && filter->name == "FlateDecode";
}

// Inflates from the start of the bytes until the stream's end or the cap; whatever came out before an error counts.
QByteArray Inflate(const char* begin, const char* end, size_t cap)
{
    QByteArray out;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(begin));
    stream.avail_in = uInt(std::min<size_t>(size_t(end - begin), UINT32_MAX));
    char chunk[16384];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - stream.avail_out;
        out.append(chunk, int(std::min(produced, cap - size_t(out.size()))));
        if (result != Z_OK || size_t(out.size()) >= cap || (produced == 0 && stream.avail_in == 0))
            break;
    }
    inflateEnd(&stream);
    return out;
}

class PageTreeScan
{
public:
    explicit PageTreeScan(const QByteArray& data)
        : m_data(data), m_budget{ReadsPerByte * size_t(data.size()) + 65536, false}
    {
    }

    bool HasCycle()
    {
        ScanFile();
        // Unsure is refused: the budget only runs out on files built to run the scan long.
        return m_budget.exhausted || FindCycle();
    }

private:
    void ScanFile()
    {
        const char* const begin = m_data.constData();
        const char* const end = begin + m_data.size();
        static const char keyword[] = "obj";
        for (const char* at = begin; (at = std::search(at, end, keyword, keyword + 3)) != end; at += 3) {
            const char* after = at + 3;
            if (after != end && IsRegular(*after))
                continue;
            int number = 0;
            if (!ReadObjectNumberBefore(begin, at, number))
                continue;
            Lexer lexer(after, end, m_budget);
            Parser parser(lexer);
            const sValue value = parser.ParseValue();
            Record(number, value);
            if (value.kind == sValue::Dict && IsObjectStream(value)) {
                const sToken next = parser.NextToken();
                if (next.kind == sToken::Keyword && next.text == "stream")
                    ScanObjectStream(value, StreamStart(parser.Position(), end), end);
            }
            if (m_budget.exhausted)
                return;
        }
    }

    // "N G" just before the keyword, with whitespace between.
    static bool ReadObjectNumberBefore(const char* begin, const char* keyword, int& number)
    {
        const char* p = keyword;
        long long values[2] = {0, 0};
        for (long long& value : values) {
            const char* const digitsEnd = p;
            while (p != begin && IsWhitespace(p[-1]))
                --p;
            if (p == digitsEnd)
                return false;
            const char* const last = p;
            while (p != begin && p[-1] >= '0' && p[-1] <= '9' && last - p < 12)
                --p;
            if (p == last || (p != begin && IsRegular(p[-1])))
                return false;
            for (const char* d = p; d != last; ++d)
                value = value * 10 + (*d - '0');
        }
        number = ObjectNumber(values[1]);
        return true;
    }

    static bool IsObjectStream(const sValue& dict)
    {
        const sValue* type = dict.Find("Type");
        return type && type->kind == sValue::Name && type->name == "ObjStm";
    }

    // The data begins after the end of line that follows the keyword.
    static const char* StreamStart(const char* afterKeyword, const char* end)
    {
        const char* p = afterKeyword;
        if (p != end && *p == '\r')
            ++p;
        if (p != end && *p == '\n')
            ++p;
        return p;
    }

    void ScanObjectStream(const sValue& dict, const char* start, const char* end)
    {
        const sValue* length = dict.Find("Length");
        if (length && length->kind == sValue::Integer && length->integer <= end - start)
            end = start + length->integer;
        const sValue* filter = dict.Find("Filter");
        QByteArray contents;
        if (!filter) {
            contents = QByteArray::fromRawData(start, int(end - start));
        } else if (IsFlate(filter) && !dict.Find("DecodeParms") && m_inflated < MaxInflatedTotal) {
            contents = Inflate(start, end, std::min(MaxInflatedStream, MaxInflatedTotal - m_inflated));
            m_inflated += size_t(contents.size());
            m_budget.remaining += ReadsPerByte * size_t(contents.size());
        } else {
            return;
        }
        const sValue* count = dict.Find("N");
        const sValue* first = dict.Find("First");
        if (!count || count->kind != sValue::Integer || !first || first->kind != sValue::Integer ||
            first->integer > contents.size())
            return;
        const char* const base = contents.constData();
        const char* const contentsEnd = base + contents.size();
        // Each entry takes at least four bytes ("1 0 "), which bounds a count the contents cannot hold.
        const long long entries = std::min<long long>(count->integer, contents.size() / 4);
        Lexer header(base, base + first->integer, m_budget);
        for (long long i = 0; i < entries; ++i) {
            const sToken number = header.Next();
            const sToken offset = header.Next();
            if (number.kind != sToken::Integer || offset.kind != sToken::Integer)
                return;
            if (offset.integer > contents.size() - first->integer)
                continue;
            Lexer lexer(base + first->integer + offset.integer, contentsEnd, m_budget);
            Parser parser(lexer);
            Record(ObjectNumber(number.integer), parser.ParseValue());
        }
    }

    void Record(int number, const sValue& value)
    {
        sLinks& links = m_links[number];
        CollectKids(value, links);
        if (value.kind == sValue::Array)
            CollectRefs(value, links.arrayItems);
    }

    std::vector<int> KidsOf(int number) const
    {
        const auto found = m_links.find(number);
        if (found == m_links.end())
            return {};
        std::vector<int> kids = found->second.kids;
        for (int array : found->second.kidsArrays) {
            const auto items = m_links.find(array);
            if (items != m_links.end())
                kids.insert(kids.end(), items->second.arrayItems.begin(), items->second.arrayItems.end());
        }
        return kids;
    }

    // Depth-first over the kids' links, without recursion: a path reaching an object still on it closes a cycle.
    bool FindCycle() const
    {
        enum State
        {
            Unseen,
            OnPath,
            Done
        };
        std::unordered_map<int, State> states;
        struct sFrame
        {
            int number;
            std::vector<int> kids;
            size_t next;
        };
        for (const auto& entry : m_links) {
            if (states[entry.first] != Unseen)
                continue;
            std::vector<sFrame> path{{entry.first, KidsOf(entry.first), 0}};
            states[entry.first] = OnPath;
            while (!path.empty()) {
                sFrame& frame = path.back();
                if (frame.next == frame.kids.size()) {
                    states[frame.number] = Done;
                    path.pop_back();
                    continue;
                }
                const int kid = frame.kids[frame.next++];
                State& state = states[kid];
                if (state == OnPath)
                    return true;
                if (state == Unseen) {
                    state = OnPath;
                    path.push_back({kid, KidsOf(kid), 0});
                }
            }
        }
        return false;
    }

    const QByteArray& m_data;
    sBudget m_budget;
    size_t m_inflated = 0;
    std::unordered_map<int, sLinks> m_links;
};
} // namespace

bool HasCyclicPageTree(const QByteArray& data)
{
    return PageTreeScan(data).HasCycle();
}
