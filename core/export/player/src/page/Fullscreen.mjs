// The full-screen button, an inline SVG whose on-group or off-group shows by its class.
const SVG = 'http://www.w3.org/2000/svg';
// Four corner brackets pointing out (enter) and in (leave), on a 32 × 32 box.
const ENTER = ['M4 12V4h8v3H7v5z', 'M20 4h8v8h-3V7h-5z', 'M28 20v8h-8v-3h5v-5z', 'M12 28H4v-8h3v5h5z'];
const LEAVE = ['M9 4h3v8H4V9h5z', 'M20 4h3v5h5v3h-8z', 'M20 20h8v3h-5v5h-3z', 'M4 20h8v8H9v-5H4z'];

export function fullscreenOffered(document) {
  return Boolean(document.fullscreenEnabled || document.webkitFullscreenEnabled);
}

function group(document, className, paths) {
  const element = document.createElementNS(SVG, 'g');
  element.setAttribute('class', className);
  for (const d of paths) {
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('d', d);
    element.appendChild(path);
  }
  return element;
}

export function createFullscreenButton(document) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('class', 'mivo-fullscreen mivo-fullscreen-on');
  svg.setAttribute('viewBox', '0 0 32 32');
  svg.append(group(document, 'mivo-fullscreen-on-group', ENTER), group(document, 'mivo-fullscreen-off-group', LEAVE));
  return svg;
}

// Enters or leaves full-screen mode for `element` and swaps the button's classes.
export function toggleFullscreen(element, button) {
  const document = element.ownerDocument;
  const current = document.fullscreenElement ?? document.webkitFullscreenElement;
  const request = current
    ? (document.exitFullscreen ?? document.webkitExitFullscreen)?.call(document)
    : (element.requestFullscreen ?? element.webkitRequestFullscreen)?.call(element);
  // Browsers refuse full screen without a user gesture; the page stays as it is.
  Promise.resolve(request).catch(() => {});
  if (button) {
    button.classList.toggle('mivo-fullscreen-on');
    button.classList.toggle('mivo-fullscreen-off');
  }
}
