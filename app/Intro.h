// The opening screen: the exploding panel, the product name and its banner, the picture and
// the two intro sounds. It also leaves the state the command loop starts from.
#pragma once

void RunIntro();
