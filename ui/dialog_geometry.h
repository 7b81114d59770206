// Geometry of the dialog manager: dialog units, centring, the minimised icon.
#pragma once

#include "platform/api/win_types.h"

namespace chronak {

struct BaseUnits {
    int x;  // average character width of the dialog font
    int y;  // character height
};

// Dialog units to pixels: x * base.x / 4 and y * base.y / 8, rounded like MulDiv.
constexpr int DialogUnitsToPixelsX(int units, BaseUnits base)
{
    const long long product = static_cast<long long>(units) * base.x;
    return static_cast<int>((product >= 0 ? product + 2 : product - 2) / 4);
}

constexpr int DialogUnitsToPixelsY(int units, BaseUnits base)
{
    const long long product = static_cast<long long>(units) * base.y;
    return static_cast<int>((product >= 0 ? product + 4 : product - 4) / 8);
}

// Centred in the work area, then moved just inside where it would stick out; the size stays.
constexpr WinPoint CenteredPosition(WinRect work, int width, int height)
{
    int left = (work.left + work.right) / 2 - width / 2;
    int top = (work.top + work.bottom) / 2 - height / 2;
    if (left < work.left) {
        left = work.left;
    } else if (left + width > work.right) {
        left = work.right - width;
    }
    if (top < work.top) {
        top = work.top;
    } else if (top + height > work.bottom) {
        top = work.bottom - height;
    }
    return {left, top};
}

// Where the icon of the minimised dialog is drawn; the divisions truncate toward zero.
constexpr WinPoint MinimizedIconPosition(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    return {(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

}  // namespace chronak
