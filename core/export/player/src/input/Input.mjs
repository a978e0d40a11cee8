import { Navigation } from './Navigation.mjs';
import { runTapAction } from './TapActions.mjs';

// The viewer's pointer input once its scene is loaded: navigation, and taps on callouts, pictures and notes.
export function attachInput(viewer, element, scene, onCameraChange) {
  const window = element.ownerDocument.defaultView;
  return new Navigation(viewer, element, {
    surface: viewer.canvas,
    obstacle: scene.model?.settings.floor?.obstacle ?? false,
    invertWheel: scene.description?.invertWheel === true,
    viewportMode: scene.model?.settings.viewportMode,
    onCameraChange,
    onTap: (x, y) => {
      const width = element.clientWidth;
      const height = element.clientHeight;
      if (!(width > 0 && height > 0)) return;
      const item = scene.annotations?.itemAt([(2 * x) / width - 1, 1 - (2 * y) / height]);
      if (item) runTapAction(scene, item.node, window);
    },
  });
}
