#include "Updater/Pages.h"

#include "Updater/UpdateInstaller.h"
#include "Updater/frmStep1.h"
#include "Updater/frmStep2.h"
#include "Updater/frmStep3.h"
#include "Updater/frmStep4.h"
#include "platform/ui/Process.h"

#include <memory>

namespace kvo::updater {
namespace {

struct LoadedPages {
    std::unique_ptr<frmStep1> step1;
    std::unique_ptr<frmStep2> step2;
    std::unique_ptr<frmStep3> step3;
    std::unique_ptr<frmStep4> step4;
};

LoadedPages& Loaded() {
    static LoadedPages pages;
    return pages;
}

template <class Page> Page& LoadOnce(std::unique_ptr<Page>& slot) {
    if (!slot)
        slot = std::make_unique<Page>();
    return *slot;
}

} // namespace

frmStep1& Step1() {
    return LoadOnce(Loaded().step1);
}
frmStep2& Step2() {
    return LoadOnce(Loaded().step2);
}
frmStep3& Step3() {
    return LoadOnce(Loaded().step3);
}
frmStep4& Step4() {
    return LoadOnce(Loaded().step4);
}

void StartWizard() {
    // An install stopped between writing a new program beside the old one and its rename left that
    // copy behind, and a copy or download killed while being written a file under a temporary name.
    UpdateInstaller(ui::InstallFolder(), QString()).RemoveInterruptedInstall();
    Step1().show();
}

void UnloadAllPages() {
    LoadedPages& pages = Loaded();
    pages.step4.reset();
    pages.step3.reset();
    pages.step2.reset();
    pages.step1.reset();
}

} // namespace kvo::updater
