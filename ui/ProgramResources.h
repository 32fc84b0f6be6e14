// The program registers its own resources here with the layer's registry
// (platform/ResourceRegistry.h): dialog templates 100, 102 and 129, string 101 and icon 128 (ids in
// ResourceIds.h).
#pragma once

#include <string>

namespace quillmere {

// Registers every resource with the platform, and is cheap to call again. Each dialog's
// constructor calls it, so no start-up order can leave a template missing.
void EnsureResources();

// Returns the maker's web page, and the same address without its scheme as the caption shows it.
std::string WebPageAddress();
std::string WebPageShown();

}  // namespace quillmere
