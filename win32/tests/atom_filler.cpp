// SPDX-License-Identifier: GPL-3.0-or-later
// atom_filler.exe: fills the desktop's atom table, in which every window class's name takes an
// atom, until it takes no more; prints how many it added. Global atoms outlive the process, so
// a program started afterwards can register no class of a new name.
#include <cstdio>
#include <string>
#include <windows.h>

int main() {
    int added = 0;
    for (; added < 20000; ++added) {
        const std::wstring name = L"AtomFiller" + std::to_wstring(added);
        if (GlobalAddAtomW(name.c_str()) == 0) {
            break;
        }
    }
    std::printf("%d\n", added);
    return added < 20000 ? 0 : 1;
}
