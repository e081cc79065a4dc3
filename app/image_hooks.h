#pragma once

// Photographs reach their image files through hooks, as the model sits
// below the image library; these hooks open them through Image. Installed
// by the main function.
struct PhotographImageHooks;

const PhotographImageHooks& ImageFileHooks();
