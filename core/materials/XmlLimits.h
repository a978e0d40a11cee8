#pragma once

class QByteArray;

// Pasted and read XML documents come from outside: past these limits a document is treated as one that does not
// parse, before a DOM is built from it.
constexpr long long MaxXmlBytes = 64ll * 1024 * 1024;
constexpr int MaxXmlDepth = 256;

// False when the bytes are longer than MaxXmlBytes or elements nest deeper than MaxXmlDepth; a streaming pass that
// keeps nothing. Bytes that are not well-formed XML pass: the DOM parser refuses them itself.
bool IsWithinXmlLimits(const QByteArray& xml);
