#include "gui/pages/other_page.h"
