#pragma once

#include <http_parser.h>

#include <QByteArray>
#include <QList>

// One HTTP request read from a connection's bytes through Debian's http_parser, each byte passed once. It keeps
// what the MCP transport looks at: the method, the raw target, the Host, Origin, Expect and MCP-Protocol-Version
// lines, and the body (chunked bodies decoded), within the header and body caps.
class McpHttpRequest
{
public:
    // More than this many bytes of header without its end are refused (431).
    static constexpr qint64 MaxHeaderBytes = 16 * 1024;
    // A body above this many bytes is refused (413).
    static constexpr qint64 MaxBodyBytes = 8 * 1024 * 1024;

    enum eState
    {
        ReadingHeader,
        // The header has ended; the caller checks it and then resumes with ReadBody.
        HeaderComplete,
        ReadingBody,
        Complete,
        HeaderTooLarge,
        BodyTooLarge,
        // A parser error or an upgrade.
        Malformed,
    };

    McpHttpRequest();
    McpHttpRequest(const McpHttpRequest&) = delete;
    McpHttpRequest& operator=(const McpHttpRequest&) = delete;

    // Reads the bytes until the header completes, the request completes or an error; returns how many it used.
    // After HeaderComplete call Feed again with the bytes not yet used. Bytes after a complete request are left.
    size_t Feed(const char* data, size_t size);
    eState GetState() const { return m_eState; }

    // Valid once the header is complete.
    http_method GetMethod() const { return static_cast<http_method>(m_parser.method); }
    const QByteArray& GetTarget() const { return m_aTarget; }
    const QList<QByteArray>& GetHosts() const { return m_hosts; }
    const QList<QByteArray>& GetOrigins() const { return m_origins; }
    const QByteArray& GetProtocolVersion() const { return m_aProtocolVersion; }
    bool HasProtocolVersion() const { return m_bHasProtocolVersion; }
    bool ExpectsContinue() const { return m_bExpectsContinue; }
    // Content-Length as sent, 0 without one; -1 for a chunked body.
    qint64 GetDeclaredBodyBytes() const { return m_iDeclaredBodyBytes; }
    const QByteArray& GetBody() const { return m_aBody; }

private:
    enum eHeaderField
    {
        FieldOther,
        FieldHost,
        FieldOrigin,
        FieldExpect,
        FieldProtocolVersion,
    };

    static McpHttpRequest& Of(http_parser* parser) { return *static_cast<McpHttpRequest*>(parser->data); }
    static int OnUrl(http_parser* parser, const char* at, size_t length);
    static int OnHeaderField(http_parser* parser, const char* at, size_t length);
    static int OnHeaderValue(http_parser* parser, const char* at, size_t length);
    static int OnHeadersComplete(http_parser* parser);
    static int OnBody(http_parser* parser, const char* at, size_t length);
    static int OnMessageComplete(http_parser* parser);
    void EndHeaderLine();

    http_parser m_parser;
    http_parser_settings m_settings;
    eState m_eState = ReadingHeader;
    qint64 m_iHeaderBytes = 0;
    QByteArray m_aTarget;
    QByteArray m_aField;
    QByteArray m_aValue;
    bool m_bInValue = false;
    QList<QByteArray> m_hosts;
    QList<QByteArray> m_origins;
    QByteArray m_aProtocolVersion;
    bool m_bHasProtocolVersion = false;
    bool m_bExpectsContinue = false;
    qint64 m_iDeclaredBodyBytes = 0;
    QByteArray m_aBody;
};
