#pragma once
// The player as the windows use it: the component with its defaults.

#include "player/CustomPlayer.h"

class TFFPlayer : public TCustomPlayer {
public:
    using TCustomPlayer::TCustomPlayer;
};
