#pragma once

#include "Updater/UpdateInstaller.h"

#include <QtGlobal>

// The wizard-wide update plan shared by its pages.
namespace kvo::updater::modCacher {

// Sum of the mask bits of the components to update (1 main program, 2 data library, 4 updater);
// written once by the server check before the download page opens, 0 until then.
extern qint16 UpdateMask;
// True when the updater itself is to be updated; the finish button then starts Restart.exe.
extern bool SelfUpdatePending;
// The folder UpdateFiles of this run, held open from the first download on: the downloads are made in
// it, and read, installed from and deleted in it, whatever its name stands for meanwhile. Null until
// the first download.
extern UpdateFilesHandle DownloadFolder;

// Back to the start of a run (each test is one run).
void Reset();

} // namespace kvo::updater::modCacher
