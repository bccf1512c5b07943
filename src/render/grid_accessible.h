#pragma once

#include <vector>

#include <gtk/gtk.h>

#include "render/grid_layout.h"

// The grid as assistive technology sees it: a layered pane whose children
// are one icon per row, made when asked for. An icon's name and text are
// its label, its state says whether it is ticked, its actions activate and
// toggle it, and its one child is its check box, named for its file.
GType grid_accessible_get_type();

// What the grid tells its accessible object; each costs the icons made so
// far, never all rows.
// count rows came, or went, at index.
void grid_accessible_inserted(AtkObject* grid, int index, int count);
void grid_accessible_deleted(AtkObject* grid, int index, int count);
// where[old place] is the new one.
void grid_accessible_reordered(AtkObject* grid, const std::vector<int>& where);
// The rows in range may have new labels or check boxes: the icons made for
// them say so.
void grid_accessible_refresh(AtkObject* grid, ItemRange range);
void grid_accessible_focus(AtkObject* grid, int cursor);
// Every icon made so far is gone: every row went, or a new list.
void grid_accessible_reset(AtkObject* grid);
