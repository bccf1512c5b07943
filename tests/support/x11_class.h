#pragma once

#include <string>

typedef struct _GdkWindow GdkWindow;

// The WM_CLASS hint (name, class) that the window manager sees.
bool wm_class_of(GdkWindow* window, std::string& name, std::string& klass);
