#pragma once

// Camera descriptions for the GigE Vision fake camera unlike its own: small
// files of edits (cameras/*.txt) applied to the fake's own description, which
// the fake is then started with (-g FILE). The features must stay those of
// the fake's registers; the edits change limits, increments and which
// features exist.

#include <optional>
#include <string>

namespace genicamtest {

// The fake camera's own description as Aravis carries it; nullopt (with
// *why) where it cannot be had.
std::optional<std::string> FakeCameraDescription(std::string* why);

// Applies the edits of a description file to `xml`. Lines:
//   # a comment
//   in NAME: FROM => TO   replaces the first FROM inside the element named NAME
//   drop NAME             removes the element named NAME and its category entry
// nullopt (with *why) when a line cannot be applied, so an edit that no
// longer matches the fake's description fails its test instead of changing
// nothing.
std::optional<std::string> ApplyDescriptionEdits(std::string xml, const std::string& edits, std::string* why);

}  // namespace genicamtest
