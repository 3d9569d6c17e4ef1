#include "platform/line_edit_panel.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTransform>
#include <array>
#include <cmath>

namespace platform {
namespace {

class PanelCacheStyle final : public QProxyStyle {
 public:
  explicit PanelCacheStyle(QStyle* base) : QProxyStyle(base) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (element != PE_PanelLineEdit || frame == nullptr || !DrawCached(*frame, painter, widget))
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  struct Key {
    QSize size;
    int state = 0;
    qint64 palette = 0;
    int lineWidth = 0, midLineWidth = 0, features = 0, direction = 0;
    qreal ratio = 0;
    const QWidget* widget = nullptr;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    QImage picture;
  };

  bool DrawCached(const QStyleOptionFrame& frame, QPainter* painter, const QWidget* widget) const {
    // Only where the picture lands on whole device pixels as it was drawn.
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()) ||
        frame.rect.isEmpty() || painter->device() == nullptr)
      return false;
    const qreal ratio = painter->device()->devicePixelRatio();
    const Key key{frame.rect.size(),
                  static_cast<int>(frame.state),
                  frame.palette.cacheKey(),
                  frame.lineWidth,
                  frame.midLineWidth,
                  static_cast<int>(frame.features),
                  static_cast<int>(frame.direction),
                  ratio,
                  widget};
    Entry* entry = nullptr;
    for (Entry& e : entries_)
      if (e.key == key && !e.picture.isNull()) entry = &e;
    if (entry == nullptr) {
      entry = &entries_[next_];
      next_ = (next_ + 1) % entries_.size();
      QImage picture((QSizeF(frame.rect.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
      if (picture.isNull()) return false;
      picture.setDevicePixelRatio(ratio);
      picture.fill(Qt::transparent);
      QStyleOptionFrame at(frame);
      at.rect = QRect(QPoint(0, 0), frame.rect.size());
      QPainter p(&picture);
      baseStyle()->drawPrimitive(PE_PanelLineEdit, &at, &p, widget);
      p.end();
      entry->key = key;
      entry->picture = std::move(picture);
    }
    painter->drawImage(frame.rect.topLeft(), entry->picture);
    return true;
  }

  // The last few pictures: one for each field and state seen lately.
  mutable std::array<Entry, 16> entries_;
  mutable std::size_t next_ = 0;
};

}  // namespace

void CachePanelOf(QLineEdit* edit) {
  if (edit == nullptr || QApplication::instance() == nullptr) return;
  // One style for the program's fields, over a style of the application's
  // own kind; made again if the application's style is changed.
  static QPointer<PanelCacheStyle> style;
  static QString kind;
  const QString appKind = QApplication::style()->name();
  if (style.isNull() || kind != appKind) {
    QStyle* base = QStyleFactory::create(appKind);
    if (base == nullptr) return;
    style = new PanelCacheStyle(base);
    style->setParent(QApplication::instance());
    kind = appKind;
  }
  edit->setStyle(style);
}

}  // namespace platform
