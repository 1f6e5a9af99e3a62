/*
 * Keeps one process-wide folder string in a heap object that is never destroyed, so it stays
 * readable during shutdown.
 */
#include "jp/MavrinLibPathUtil.h"

namespace {
WBxString16& TextureLibraryPath() {
    static WBxString16* const path = new WBxString16();
    return *path;
}
} // namespace

WBxString16 JPxMavrinLibPathUtil::GetSystemTextureLibraryPath() { return TextureLibraryPath(); }
void JPxMavrinLibPathUtil::SetSystemTextureLibraryPath(const WBxString16& folder) { TextureLibraryPath() = folder; }
