// What a tap on a callout, picture or note does: apply a snapshot, or follow a link. Only web, mail and in-page
// addresses are followed; anything else in a data file (a script address above all) is refused.

const SAFE_PROTOCOLS = new Set(['http:', 'https:', 'mailto:']);

// The node's tap action from its description, or null.
export function tapAction(node) {
  const map = node?.description;
  if (!map) return null;
  if (Number.isSafeInteger(map.snapshot) && map.snapshot >= 0) return { snapshot: map.snapshot };
  if (typeof map.url === 'string' && map.url.trim() !== '') {
    const target = typeof map.lt === 'string' && map.lt.trim() !== '' ? map.lt.trim() : '_blank';
    return { url: map.url.trim(), target };
  }
  return null;
}

// The address to follow, resolved against the page, or null when it is not one of the safe kinds.
export function safeUrl(url, base) {
  if (url.startsWith('#')) return url;
  let resolved;
  try {
    resolved = new URL(url, base);
  } catch {
    return null;
  }
  return SAFE_PROTOCOLS.has(resolved.protocol) ? resolved.href : null;
}

// Runs the action; true when the node had one.
export function runTapAction(scene, node, window) {
  const action = tapAction(node);
  if (!action) return false;
  if (action.snapshot !== undefined) {
    scene.snapshotPlayer?.apply(action.snapshot);
    return true;
  }
  const url = safeUrl(action.url, window.location.href);
  if (url === null) {
    console.warn(`Mivo: the tap address "${action.url}" was refused`);
    return true;
  }
  if (action.target === '_self') {
    if (url.startsWith('#')) window.location.hash = url;
    else window.location.href = url;
  } else {
    window.open(url, action.target, 'noopener');
  }
  return true;
}
