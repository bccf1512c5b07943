#include "window/renamer_window.h"

RenamerWindow::ModelColumns::ModelColumns() {
  // The adding order fixes the store's column numbers.
  add(col_path);
  add(col_filename);
  add(col_thumbnail);
  add(col_selected);
  add(col_markup);
  add(col_date_key);
  add(col_info);
  add(col_subsec);
  add(col_camera);
  add(col_make);
  add(col_name_key);
}

RenamerWindow::ModelColumns::~ModelColumns() = default;
