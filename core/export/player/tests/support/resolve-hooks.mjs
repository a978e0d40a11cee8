// The resolve hook resolve.mjs registers (module hooks run on their own thread, from their own module).
let nodeModulesParent;

export function initialize({ parentURL }) {
  nodeModulesParent = parentURL;
}

function isBare(specifier) {
  return !/^(\.{0,2}\/|[a-z][a-z0-9+.-]*:)/i.test(specifier);
}

export async function resolve(specifier, context, nextResolve) {
  const fromPackages = context.parentURL?.includes('/node_modules/');
  if (!isBare(specifier) || fromPackages) return nextResolve(specifier, context);
  try {
    return await nextResolve(specifier, context);
  } catch (error) {
    if (error?.code !== 'ERR_MODULE_NOT_FOUND') throw error;
    return nextResolve(specifier, { ...context, parentURL: nodeModulesParent });
  }
}
