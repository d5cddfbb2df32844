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

// The wizard's start: removes what an interrupted earlier run left in the install folder that is of no
// use to this one, then shows the welcome page.
void StartWizard();

// Unloads every page: the end of a run, for tests that run the wizard more than once.
void UnloadAllPages();

} // namespace kvo::updater
