// Resource identifiers of vorlutv.exe.
#pragma once

#define IDI_APP_ICON 101
