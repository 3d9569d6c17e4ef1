#include "base/counted_string.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringView>
#include <new>

#include "base/status.h"

namespace platform {

// Qt's converters, told to report a sequence cut at the end (no state kept
// for a later call) and to keep a leading byte order mark as the character it
// is: a counted string holds exactly the text it was given.
CountedString CountedString::FromText(std::string_view utf8) {
  try {
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    if (decoder.hasError()) throw ComponentError(E_OUTOFMEMORY);
    CountedString result;
    result.text_ = text.toStdU16String();
    return result;
  } catch (const std::bad_alloc&) {
    throw ComponentError(E_OUTOFMEMORY);
  }
}

CountedString CountedString::FromUtf16(std::u16string text) {
  CountedString result;
  result.text_ = std::move(text);
  return result;
}

// A lone surrogate becomes the replacement character.
std::string CountedString::ToText() const {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  const QByteArray bytes = encoder(QStringView(text_.data(), static_cast<qsizetype>(text_.size())));
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace platform
