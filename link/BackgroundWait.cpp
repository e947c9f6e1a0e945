#include "link/BackgroundWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

// Holds input at the application rather than in the window system: input a wait leaves
// in the window system's queue (ExcludeUserInputEvents) is only delivered when the next
// event of the window system wakes the event loop, which may be seconds later, at the
// next click. Everything reaches the application at once and this filter keeps the user's
// part, then posts it again, in order, once the wait is over.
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

thread_local int BackgroundWait::depth_ = 0;

BackgroundWait::BackgroundWait()
{
    if (depth_++ == 0 && QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        hold_ = new InputHold;
}

BackgroundWait::~BackgroundWait()
{
    --depth_;
    delete hold_;
}

bool BackgroundWait::holding()
{
    return depth_ > 0;
}
