// Everything the dialogs call on, in one include.
#pragma once

#include "platform/App.h"
#include "platform/CString.h"
#include "platform/ComboBox.h"
#include "platform/Controls.h"
#include "platform/DataExchange.h"
#include "platform/Dialog.h"
#include "platform/Icon.h"
#include "platform/ListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/MessageMap.h"
#include "platform/NumberText.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/SystemMenu.h"
#include "platform/WinDefs.h"
#include "platform/Wnd.h"
