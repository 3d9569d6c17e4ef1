#pragma once

namespace resources {

// Registers the dialog templates, strings and icons the program carries with
// the platform. Call once before the first dialog is made.
void RegisterAllResources();

}  // namespace resources
