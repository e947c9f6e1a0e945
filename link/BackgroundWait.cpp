#include "link/BackgroundWait.h"

#include "link/Comm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

// The window system keeps its own queued input back while a wait excludes user input
// (see Port::setHoldUserInput). Input handed to the application directly, as a test or
// an input method does, passes that queue: this filter holds it too, and posts it again
// once the wait is over.
class BackgroundWait::InputHold : public QObject {
public:
    InputHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHold() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [target, event] : held_)
            if (target) QCoreApplication::postEvent(target, event.release());
    }

protected:
    bool eventFilter(QObject* target, QEvent* e) override
    {
        if (!isUserInput(e->type())) return false;
        held_.emplace_back(target, std::unique_ptr<QEvent>(e->clone()));
        return true;
    }

private:
    static bool isUserInput(QEvent::Type t)
    {
        switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }

    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

BackgroundWait::BackgroundWait(TComm& comm) : comm_(comm), wasHolding_(comm.port()->holdsUserInput())
{
    comm_.port()->setHoldUserInput(true);
    if (!wasHolding_ && QCoreApplication::instance()) hold_ = new InputHold;
}

BackgroundWait::~BackgroundWait()
{
    if (Port* p = comm_.port()) p->setHoldUserInput(wasHolding_);
    delete hold_;
}
