#pragma once

namespace ork {

/// Lets the databases write and load XML dumps; start-up calls it, and shutdown the second.
void InstallXmlDumps();
void UninstallXmlDumps();

}  // namespace ork
