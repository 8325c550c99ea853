// What every frame draws: the zone table emptied, then the treemap, then the diagram.
#pragma once

void DrawScene();
