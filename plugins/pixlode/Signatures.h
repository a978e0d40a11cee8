#pragma once

#include <QByteArray>

// The signature tests of the loaders: the leading bytes only, never a decode, never an exception.
namespace Signatures {
bool IsBmp(const QByteArray& data);
bool IsPng(const QByteArray& data);
bool IsJpeg(const QByteArray& data);
bool IsTiff(const QByteArray& data);
bool IsHdr(const QByteArray& data);
bool IsExr(const QByteArray& data);
bool IsPsd(const QByteArray& data);
// PDF and Illustrator files alike.
bool IsPdf(const QByteArray& data);
} // namespace Signatures
