// Where a fitted link label goes: the text's extent placed by the label's alignment bits.
#pragma once

#include "platform/api/win_types.h"

namespace chronak {

// A width and a height in pixels.
struct WinSize {
    int cx, cy;
};

// The window rectangle shrunk (or, for text larger than it, widened) around a text of cx by cy.
constexpr WinRect FitRectToText(WinRect wr, int cx, int cy, DWORD style)
{
    if (style & SS_CENTERIMAGE) {
        const int d = (wr.bottom - wr.top - cy) / 2;
        wr.top += d;
        wr.bottom -= d;
    } else {
        wr.bottom = wr.top + cy;
    }
    // The bits are tested one by one, not as the style's type field.
    if (style & SS_CENTER) {
        const int d = (wr.right - wr.left - cx) / 2;
        wr.left += d;
        wr.right -= d;
    } else if (style & SS_RIGHT) {
        wr.left = wr.right - cx;
    } else {
        wr.right = wr.left + cx;
    }
    return wr;
}

}  // namespace chronak
