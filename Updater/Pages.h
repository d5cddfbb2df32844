#pragma once

namespace kvo::updater {

class frmStep1;
class frmStep2;
class frmStep3;
class frmStep4;

// The wizard's pages, one instance each, loaded the first time they are asked for and kept (hidden
// once passed) until the wizard ends.
frmStep1& Step1();
frmStep2& Step2();
frmStep3& Step3();
frmStep4& Step4();

// Unloads every page: the end of a run, for tests that run the wizard more than once.
void UnloadAllPages();

} // namespace kvo::updater
