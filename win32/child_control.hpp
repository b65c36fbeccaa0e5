// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace tumblin::win32 {

// A control of the program's own inside `parent` at `place`: its window class (an arrow cursor,
// no background brush: the control paints all of itself) registered on first use, and a
// visible child window of it that clips its siblings, with `extraStyle` besides. `self` reaches
// `procedure` with WM_NCCREATE as the creation parameter.
HWND createChildControl(HINSTANCE instance, HWND parent, const wchar_t* className,
                        WNDPROC procedure, DWORD extraStyle, RECT place, void* self);

} // namespace tumblin::win32
