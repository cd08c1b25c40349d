#include "vst3/EditorWindow.h"
#include "x11/X11Window.h"

#include <algorithm>
#include <chrono>
#include <poll.h>
#include <vector>

namespace Steinberg
{
DEF_CLASS_IID (IPlugFrame)
namespace Linux
{
DEF_CLASS_IID (IRunLoop)
} // namespace Linux
} // namespace Steinberg

namespace vst3host
{
using Clock = std::chrono::steady_clock;

/** The host's window and the frame it gives the view: the view's size
    requests, and the run loop that serves the module's file descriptors
    from runFor(). JUCE's module registers descriptors only (its X
    connection and its message queue), so this run loop offers no timers. */
struct EditorWindow::Platform : public IPlugFrame, public Linux::IRunLoop
{
    Platform (int width, int height) : window (width, height) {}

    tresult PLUGIN_API queryInterface (const TUID queried, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (queried, IPlugFrame::iid) || FUnknownPrivate::iidEqual (queried, FUnknown::iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (FUnknownPrivate::iidEqual (queried, Linux::IRunLoop::iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
            return (*obj = nullptr, kNoInterface);
        return kResultOk;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* size) override
    {
        return view != nullptr && size != nullptr ? view->onSize (size) : kInvalidArgument;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const Handler& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultOk;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    /** One turn: waits up to 5 ms for a descriptor, then calls the handlers
        of those that are readable. Handlers may register or unregister
        meanwhile: each is looked up again first. */
    void turn()
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });
        const auto watched = handlers;
        poll (fds.data(), fds.size(), 5);

        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (watched[i]))
                watched[i].handler->onFDIsSet (watched[i].fd);
    }

    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    bool isRegistered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(),
                            [&] (const Handler& live) { return live.handler == h.handler && live.fd == h.fd; });
    }

    x11host::HostWindow window;
    std::vector<Handler> handlers;
};

EditorWindow::EditorWindow (int width, int height) : platform (std::make_unique<Platform> (width, height)) {}

EditorWindow::~EditorWindow() = default;

bool EditorWindow::valid() const { return platform->window.valid(); }

tresult EditorWindow::attach (IPlugView& view)
{
    view.setFrame (platform.get());
    return view.attached (reinterpret_cast<void*> (platform->window.id()), kPlatformTypeX11EmbedWindowID);
}

void EditorWindow::runFor (int milliseconds)
{
    const auto end = Clock::now() + std::chrono::milliseconds (milliseconds);
    while (Clock::now() < end)
        platform->turn();
}

bool EditorWindow::click (int x, int y) { return platform->window.click (x, y); }

void* EditorWindow::editor() const { return reinterpret_cast<void*> (platform->window.child()); }
} // namespace vst3host
