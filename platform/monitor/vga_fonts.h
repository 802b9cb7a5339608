// The VGA's 8x16 fonts of the text screen's code pages, made at build time
// from Linux console fonts. The same fonts are installed as files of 4096
// bytes (vga-font-437.f16, vga-font-850.f16: 256 glyphs of 16 rows, leftmost
// pixel in bit 7) in the package's data folder.
#pragma once

#include "platform/codepage.h"
#include "platform/monitor/text_renderer.h"

namespace pc_detail {

TextFont VgaFont(PcCodePageId codePage);

}  // namespace pc_detail
