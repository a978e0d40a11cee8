// Registered with `node --import`: bare specifiers of the package's own files resolve against the node_modules
// that MIVO_PLAYER_NODE_MODULES names (the build tree's), so tests and lint run from the source tree. Without it,
// or for imports made inside node_modules, Node resolves as usual.
import { register } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const nodeModules = process.env.MIVO_PLAYER_NODE_MODULES;
if (nodeModules) {
  // Resolving from a file beside node_modules finds packages in it, exports maps included.
  const parentURL = pathToFileURL(path.join(path.resolve(nodeModules), '..', 'resolve-from.mjs')).href;
  register('./resolve-hooks.mjs', import.meta.url, { data: { parentURL } });
}
