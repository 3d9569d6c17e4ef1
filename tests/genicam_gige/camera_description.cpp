/*
 * Takes the fake camera's XML out of the resources Aravis carries and changes it as plain text,
 * without an XML parser. The edits run in file order on one copy, each seeing the result of those
 * before it, and FindElement bounds the element an edit may touch. The first edit that fails ends
 * the run, and the half-edited copy is dropped with it.
 */
#include "genicam_gige/camera_description.h"

#include <sstream>
#include <string_view>

#if ZC9_HAVE_ARAVIS
#include <gio/gio.h>
#endif

namespace genicamtest {
namespace {

// Where the element named `name` starts and ends (past its closing tag).
bool FindElement(const std::string& xml, const std::string& name, std::size_t* start, std::size_t* end) {
  // The leading space and both quotes make this match a whole attribute: Width does not find
  // WidthMax.
  const std::size_t attr = xml.find(" Name=\"" + name + "\"");
  if (attr == std::string::npos) return false;
  *start = xml.rfind('<', attr);
  if (*start == std::string::npos) return false;
  // Name must be the first attribute, since all text between the bracket and it is taken as the
  // tag: <Integer Name="Width"> gives Integer, closed by </Integer>.
  const std::string tag = xml.substr(*start + 1, attr - *start - 1);
  const std::string close = "</" + tag + ">";
  const std::size_t at = xml.find(close, attr);
  if (at == std::string::npos) return false;
  *end = at + close.size();
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> FakeCameraDescription(std::string* why) {
#if ZC9_HAVE_ARAVIS
  GError* error = nullptr;
  GBytes* bytes =
      g_resources_lookup_data("/org/aravis/arv-fake-camera.xml", G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (!bytes) {
    *why = std::string("Aravis carries no fake camera description: ") + (error ? error->message : "?");
    g_clear_error(&error);
    return std::nullopt;
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The data belongs to bytes, so it is copied before the reference is given back.
  std::string xml(data, size);
  g_bytes_unref(bytes);
  return xml;
#else
  *why = "built without Aravis";
  return std::nullopt;
#endif
}

std::optional<std::string> ApplyDescriptionEdits(std::string xml, const std::string& edits,
                                                 std::string* why) {
  std::istringstream lines(edits);
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::size_t start = 0, end = 0;
    if (line.starts_with("drop ")) {
      const std::string name(Trim(line.substr(5)));
      if (!FindElement(xml, name, &start, &end)) {
        *why = "no element " + name + " to drop";
        return std::nullopt;
      }
      xml.erase(start, end - start);
      // Each reference to the dropped feature goes too, or a category would point at an element
      // that no longer exists. The loop ends because each pass shortens the text.
      const std::string entry = "<pFeature>" + name + "</pFeature>";
      for (std::size_t at; (at = xml.find(entry)) != std::string::npos;) xml.erase(at, entry.size());
      continue;
    }
    // The first colon ends the name and the first arrow ends FROM, so only TO may hold an arrow.
    // "in A: 1 => 2" has them at 4 and 8, giving A, 1 and 2 once trimmed.
    const std::size_t colon = line.find(':');
    const std::size_t arrow = line.find("=>");
    if (!line.starts_with("in ") || colon == std::string_view::npos || arrow == std::string_view::npos ||
        arrow < colon) {
      *why = "cannot read the edit \"" + std::string(line) + "\"";
      return std::nullopt;
    }
    const std::string name(Trim(line.substr(3, colon - 3)));
    const std::string from(Trim(line.substr(colon + 1, arrow - colon - 1)));
    const std::string to(Trim(line.substr(arrow + 2)));
    // Stays npos when the element is missing, so one message serves both failures. The search
    // itself runs on to the end of the document; the check against end refuses a match outside the
    // element.
    std::size_t at = std::string::npos;
    if (FindElement(xml, name, &start, &end)) at = xml.find(from, start);
    if (at == std::string::npos || at + from.size() > end) {
      *why = "no " + from + " inside " + name;
      return std::nullopt;
    }
    xml.replace(at, from.size(), to);
  }
  return xml;
}

}  // namespace genicamtest
