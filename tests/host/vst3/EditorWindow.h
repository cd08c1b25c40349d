#pragma once
// A host's window for the plug-in's editor, on its platform's terms. On
// Windows: a plain top-level window whose messages this thread dispatches,
// which is where a Windows editor paints and runs its timers. On Linux: a
// top-level X window and the run loop a Linux host offers through the
// editor's IPlugFrame, run on this thread, which then becomes the module's
// message thread.
#include "pluginterfaces/gui/iplugview.h"

#include <memory>

namespace vst3host
{
using namespace Steinberg;

class EditorWindow
{
public:
    /** A window with a client area of this size; valid() tells whether it could be made. */
    EditorWindow (int width, int height);
    ~EditorWindow();

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    bool valid() const;

    /** Gives the view its frame and attaches it to this window. */
    tresult attach (IPlugView& view);

    /** Runs this thread's part of the host's event loop for a while. */
    void runFor (int milliseconds);

    /** A left click at (x, y) of the editor's window, as the window system
        delivers one; false when there is no editor window. */
    bool click (int x, int y);

    /** The editor's window inside this one (HWND, or X window ID), or null. */
    void* editor() const;

private:
    struct Platform;
    std::unique_ptr<Platform> platform;
};
} // namespace vst3host
