/*
 * Makes a visible top-level window whose client area has the requested size and hands its HWND to
 * the view; runFor then dispatches this thread's pending messages every 5 ms, and click posts
 * mouse messages to the editor's window, the host window's first child.
 */
#include "vst3/EditorWindow.h"
#include "vst3/Vst3Host.h"

#include <windows.h>

namespace vst3host
{
struct EditorWindow::Platform
{
    static constexpr const wchar_t* className = L"BrennikHostTestWindow";
    HWND handle = nullptr;
};

EditorWindow::EditorWindow (int width, int height) : platform (std::make_unique<Platform>())
{
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = Platform::className;
    RegisterClassW (&windowClass); // fails harmlessly when a former window registered it

    // The requested size is the client area; AdjustWindowRect grows it by the frame and caption so
    // CreateWindowExW gets the outer size.
    RECT frame { 0, 0, width, height };
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    platform->handle = CreateWindowExW (0, Platform::className, L"Brennik host test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                        0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                        windowClass.hInstance, nullptr);
}

EditorWindow::~EditorWindow()
{
    if (platform->handle != nullptr)
        DestroyWindow (platform->handle);
}

bool EditorWindow::valid() const { return platform->handle != nullptr; }

tresult EditorWindow::attach (IPlugView& view)
{
    return view.attached (platform->handle, kPlatformTypeHWND);
}

void EditorWindow::runFor (int milliseconds)
{
    const auto end = GetTickCount64() + ULONGLONG (milliseconds);
    while (GetTickCount64() < end)
    {
        dispatchPendingMessages();
        Sleep (5);
    }
}

bool EditorWindow::click (int x, int y)
{
    auto* target = static_cast<HWND> (editor());
    if (target == nullptr)
        return false;
    // Posted, not sent: the editor sees the click only when runFor next dispatches messages.
    // MAKELPARAM puts x in the low word, y in the high.
    PostMessageW (target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (x, y));
    PostMessageW (target, WM_LBUTTONUP, 0, MAKELPARAM (x, y));
    return true;
}

void* EditorWindow::editor() const
{
    // Null until the view has made its window, and again once removed() has destroyed it.
    return GetWindow (platform->handle, GW_CHILD);
}
} // namespace vst3host
