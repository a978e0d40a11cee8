/*
 * Drives http_parser as a state machine that stops twice: after the header, so that the caller can
 * judge it before any body is read, and after the whole message. Feed runs the parser, whose
 * static callbacks find their object through the parser's data pointer, collect the pieces and
 * move m_eState on. Once an error or Complete is reached, Feed uses no more bytes.
 */
#include "McpHttpRequest.h"

#include <algorithm>

McpHttpRequest::McpHttpRequest()
{
    http_parser_init(&m_parser, HTTP_REQUEST);
    // The parser holds the object's address, so the object must stay where it is while it is fed.
    m_parser.data = this;
    http_parser_settings_init(&m_settings);
    m_settings.on_url = &McpHttpRequest::OnUrl;
    m_settings.on_header_field = &McpHttpRequest::OnHeaderField;
    m_settings.on_header_value = &McpHttpRequest::OnHeaderValue;
    m_settings.on_headers_complete = &McpHttpRequest::OnHeadersComplete;
    m_settings.on_body = &McpHttpRequest::OnBody;
    m_settings.on_message_complete = &McpHttpRequest::OnMessageComplete;
}

size_t McpHttpRequest::Feed(const char* data, size_t size)
{
    // The pause set in OnHeadersComplete has to be lifted first. A request without a body needs
    // this second call too, to get to Complete.
    if (m_eState == HeaderComplete) {
        http_parser_pause(&m_parser, 0);
        m_eState = ReadingBody;
    }
    if (m_eState != ReadingHeader && m_eState != ReadingBody)
        return 0;
    // The header is fed no further than one byte past its cap, so the parser's own larger limit never decides.
    size_t offered = size;
    // After 16,000 header bytes at most 385 more are offered. The difference stays at least 1,
    // because a count above the cap ends ReadingHeader.
    if (m_eState == ReadingHeader)
        offered = std::min(size, size_t(MaxHeaderBytes + 1 - m_iHeaderBytes));
    const size_t used = http_parser_execute(&m_parser, &m_settings, data, offered);
    const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
    if (m_eState == ReadingHeader) {
        m_iHeaderBytes += qint64(used);
        if (error == HPE_OK && m_iHeaderBytes > MaxHeaderBytes)
            m_eState = HeaderTooLarge;
    }
    // OnBody's -1 also surfaces as a parser error, so BodyTooLarge is kept from being overwritten
    // here.
    if (error != HPE_OK && error != HPE_PAUSED && m_eState != BodyTooLarge)
        m_eState = Malformed;
    return used;
}

int McpHttpRequest::OnUrl(http_parser* parser, const char* at, size_t length)
{
    Of(parser).m_aTarget.append(at, int(length));
    return 0;
}

int McpHttpRequest::OnHeaderField(http_parser* parser, const char* at, size_t length)
{
    McpHttpRequest& request = Of(parser);
    // Names and values may arrive in several pieces; only a name piece after a value piece shows
    // that the previous line is finished.
    if (request.m_bInValue)
        request.EndHeaderLine();
    request.m_aField.append(at, int(length));
    return 0;
}

int McpHttpRequest::OnHeaderValue(http_parser* parser, const char* at, size_t length)
{
    McpHttpRequest& request = Of(parser);
    request.m_bInValue = true;
    request.m_aValue.append(at, int(length));
    return 0;
}

void McpHttpRequest::EndHeaderLine()
{
    const QByteArray name = m_aField.toLower();
    const QByteArray value = m_aValue.trimmed();
    if (name == "host")
        m_hosts.append(value);
    else if (name == "origin")
        m_origins.append(value);
    else if (name == "expect")
        m_bExpectsContinue = m_bExpectsContinue || value.toLower() == "100-continue";
    else if (name == "mcp-protocol-version") {
        m_aProtocolVersion = value;
        m_bHasProtocolVersion = true;
    }
    m_aField.clear();
    m_aValue.clear();
    m_bInValue = false;
}

int McpHttpRequest::OnHeadersComplete(http_parser* parser)
{
    McpHttpRequest& request = Of(parser);
    // No further name follows the last line, so it is stored here.
    if (request.m_bInValue || !request.m_aField.isEmpty())
        request.EndHeaderLine();
    if (parser->upgrade) {
        request.m_eState = Malformed;
        return -1;
    }
    if (parser->flags & F_CHUNKED)
        request.m_iDeclaredBodyBytes = -1;
    else if (parser->flags & F_CONTENTLENGTH)
        request.m_iDeclaredBodyBytes = qint64(parser->content_length);
    request.m_eState = HeaderComplete;
    http_parser_pause(parser, 1);
    return 0;
}

int McpHttpRequest::OnBody(http_parser* parser, const char* at, size_t length)
{
    McpHttpRequest& request = Of(parser);
    // Checked before appending and on decoded bytes, so chunked bodies obey the cap too; exactly 8
    // MiB still passes.
    if (qint64(request.m_aBody.size()) + qint64(length) > MaxBodyBytes) {
        request.m_eState = BodyTooLarge;
        return -1;
    }
    request.m_aBody.append(at, int(length));
    return 0;
}

int McpHttpRequest::OnMessageComplete(http_parser* parser)
{
    McpHttpRequest& request = Of(parser);
    request.m_eState = Complete;
    http_parser_pause(parser, 1);
    return 0;
}
