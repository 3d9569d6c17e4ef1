/*
 * Holds the process-wide tables of dialog templates and strings, and measures the font that scales
 * dialog units to pixels. Entries must be registered before they are looked up.
 */
#include "platform/templates.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <map>

#include "platform/qt_resources.h"

namespace platform {
namespace {

// Built on first call, so static initialisers elsewhere can register in whatever order they run.
std::map<int, DialogTemplate>& Templates() {
  static std::map<int, DialogTemplate> templates;
  return templates;
}

std::map<int, std::string>& Strings() {
  static std::map<int, std::string> strings;
  return strings;
}

}  // namespace

ControlTemplate MakeControl(int id, ControlKind kind, std::string text, int x, int y, int cx, int cy,
                            std::uint32_t style) {
  ControlTemplate c;
  c.id = id;
  c.kind = kind;
  c.text = std::move(text);
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  c.style = style;
  return c;
}

void RegisterDialogTemplate(DialogTemplate t) {
  const int id = t.id;
  // A repeated id overwrites the entry in place, so pointers from FindDialogTemplate stay valid
  // but show the new template.
  Templates()[id] = std::move(t);
}

const DialogTemplate* FindDialogTemplate(int id) {
  auto& templates = Templates();
  auto it = templates.find(id);
  return it == templates.end() ? nullptr : &it->second;
}

void RegisterString(int id, std::string text) { Strings()[id] = std::move(text); }

std::string LoadString(int id) {
  auto& strings = Strings();
  auto it = strings.find(id);
  return it == strings.end() ? std::string() : it->second;
}

// Adding 36, half of 72, rounds to the nearest pixel: 9 points give 900 / 72 = 12.
QFont DialogFont(const std::string& fontName, int pointSize) {
  QFont font(QString::fromStdString(fontName.empty() ? std::string("IPAPGothic") : fontName));
  // Points at the 96 dots per inch dialogs are laid out for, whatever the
  // screen reports, so that a template has the same size everywhere.
  font.setPixelSize((std::max(pointSize, 1) * 96 + 36) / 72);
  return font;
}

BaseUnits MeasureBaseUnits(const std::string& fontName, int pointSize) {
  if (!QGuiApplication::instance()) return {8, 16};
  const QFontMetrics metrics(DialogFont(fontName, pointSize));
  const int width =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average of the 52 letters, rounded to the nearest pixel.
  BaseUnits units;
  // A width of 390 gives 15, then (15 + 1) / 2 = 8: the average 7.5 rounded up.
  units.x = std::max(1, (width / 26 + 1) / 2);
  units.y = std::max(1, metrics.height());
  return units;
}

}  // namespace platform
