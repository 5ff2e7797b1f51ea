#pragma once
// The update notice started just before the interactive run. The interactive
// program installs the check here; without one nothing happens.
#include <functional>

void NotifyUpdate();
void SetNotifyUpdateHandler(std::function<void()> handler);
