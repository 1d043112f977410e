// clipboard|read_image, the pasted picture: added to the clipboard facility's operations.
#pragma once

#include "src/framework/operations.h"

namespace quorvane::framework {

void add_paste_image_operation(OperationTable& table);

}  // namespace quorvane::framework
