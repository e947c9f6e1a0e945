#include "remote/RemoteProgram.h"

#include "link/PortSearch.h"
#include "link/Searchu.h"
#include "remote/AboutBox.h"
#include "remote/PanelControl.h"
#include "link/FirmwareVersionQuery.h"
#include "remote/RemoteEditors.h"
#include "remote/TLQForm.h"
#include "remote/WarnOkForm.h"
#include "remote/WarnYesNoForm.h"

#include <QFileInfo>

RemoteProgram::RemoteProgram(RemoteDialogs& dialogs, const QString& skinFile)
    : dialogs_(dialogs), skinFile_(QFileInfo(skinFile).absoluteFilePath())
{
}

RemoteProgram::~RemoteProgram()
{
    // The About window and the control socket use the main window's Comm1: they go first.
    control_.reset();
    about_.reset();
    warnOk_.reset();
    warnYesNo_.reset();
    search_.reset();
    editors_.reset();
    main_.reset();
}

RemoteProgram::Start RemoteProgram::start(const QStringList& args, SearchUi* searchUi)
{
    main_ = std::make_unique<TTLQForm>(skinFile_, dialogs_);
    // One message is enough: after a broken skin nothing else is built.
    if (!main_->skinOk())
        return Start::BrokenSkin;

    editors_ = makeRemoteEditors(*main_);
    if (editors_ && !editors_->skinOk())
        return Start::BrokenSkin;
    search_ = std::make_unique<TSearchForm>();
    warnYesNo_ = std::make_unique<TWarnYesNoForm>();
    warnOk_ = std::make_unique<TWarnOkForm>();
    main_->setWarningWindows(warnOk_.get(), warnYesNo_.get());
    main_->setEditors(editors_.get());

    // Going on without a unit, the session keeps asking the ports the search tried, so a
    // unit switched on later is found without a restart.
    if (!main_->session.start(args, searchUi ? *searchUi : *search_))
        return Start::UserEnded;
    if (!main_->unitConnected())
        main_->setUnitConnected(false);

    TTLQForm* w = main_.get();
    about_ = std::make_unique<TAboutBox>(nullptr, w->skinVersion(),
                                         [w]() { return qor::QueryFirmwareVersion(w->session.comm); });
    main_->setAboutBox(about_.get());
    control_ = std::make_unique<PanelControl>(*w);
    // The panel keeps its unit alive for as long as it runs; the ticks go out while the
    // unit answers and nothing else holds the line.
    w->session.gate.keepAlive.setOn(true);
    return Start::Ready;
}
