#pragma once

class QByteArray;
class QDomDocument;

// The document as UTF-8 text, indented by one blank per level, without an XML declaration, and the same bytes in
// every process: "name", "guid" and "version" lead an element's attributes, any others follow by name. A
// character XML cannot carry (a control character, a lone surrogate) is written as U+FFFD, so what is saved
// always reads back.
QByteArray SerializeXmlDocument(const QDomDocument& document);
