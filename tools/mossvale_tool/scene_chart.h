#pragma once
// The scene command's status lines drawn as a chart over simulated time:
// the web's threads, the dew drops (where they hang now, and their catches
// and returns so far), the insects alive and the resident size.
#include <string>

#include "tools/mossvale_tool/chart.h"
#include "tools/mossvale_tool/scene_status.h"

namespace mossvale::tool {

Chart scene_chart(const StatusTable& table, const std::string& title);

}  // namespace mossvale::tool
