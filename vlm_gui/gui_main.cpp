// Entry point of the windowed program.

#include <wx/app.h>
#include <wx/init.h>

#include "app.h"

namespace
{
// Installed before the toolkit's entry runs: the toolkit creates the
// application object through it.
wxAppInitializer g_AppInitializer(CreateVelmoraApp);
}  // namespace

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
