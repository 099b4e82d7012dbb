// Text that came from outside (file names, texts inside voice files, device names, paths) as it
// may be printed to a terminal: nothing in it can move the cursor, set a title or clear the
// screen. Every C0 control, DEL, C1 control (a raw byte 80h-9Fh or its UTF-8 form U+0080-U+009F)
// and every byte that is not part of valid UTF-8 becomes "?", as `ls` shows them; the rest of
// the UTF-8 text is kept as it is.
#pragma once

#include <string>
#include <string_view>

std::string VisibleText(std::string_view text);
