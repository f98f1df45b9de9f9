// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/appCore.h"
#include "app/kestro.h"

namespace windowFixture {

// Built before the window, gone after it.
struct coreFirst
{
    appCore ownedCore;
};

} // namespace windowFixture

// The program as main() builds it: the application core, then the window
// around it. Deleting it through a kestro pointer takes both.
class startedWindow : private windowFixture::coreFirst, public kestro
{
public:
    explicit startedWindow(const QStringList &arguments)
        : kestro(ownedCore, arguments)
    {
    }
};
