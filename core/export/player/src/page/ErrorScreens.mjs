// The three screens a viewer shows instead of its scene, built as DOM nodes (no data passes through HTML).
export const ErrorKind = Object.freeze({ noWebGL: 'no-webgl', data: 'file-loading', version: 'version' });

const HOME = 'https://www.mivo.example';

function heading(document, level, ...content) {
  const element = document.createElement(`h${level}`);
  element.className = `mivo-error-container-h${level}`;
  element.append(...content);
  return element;
}

function headings(document, kind, details) {
  if (kind === ErrorKind.noWebGL) {
    const link = document.createElement('a');
    link.href = HOME;
    link.textContent = 'Mivo';
    return [
      heading(document, 1, 'Unable to initialize WebGL'),
      heading(document, 2, 'Looks like your browser does not support it.'),
      heading(document, 3, link, ' needs WebGL to display graphics, so please consider upgrading your browser or graphics driver to support WebGL.'),
    ];
  }
  if (kind === ErrorKind.data) {
    const advice = details.inline
      ? "Please make sure you didn't modify the exported file"
      : 'Please make sure you properly uploaded all the exported files to server';
    return [heading(document, 1, 'Unable to load data'), heading(document, 2), heading(document, 3, advice)];
  }
  return [heading(document, 1, `Version mismatch, please use mivo.js version ${details.version}`)];
}

// Shows the screen of `kind` as the element's first child; a screen of that kind already there is shown again.
// details: { inline } for the data screen, { version } for the version screen.
export function showErrorScreen(element, kind, details = {}) {
  const document = element.ownerDocument;
  const className = `mivo-error-${kind}`;
  let screen = [...element.children].find((child) => child.classList.contains(className));
  if (!screen) {
    screen = document.createElement('div');
    screen.className = `mivo-error ${className}`;
  }
  const container = document.createElement('div');
  container.className = 'mivo-error-container';
  const text = document.createElement('div');
  text.className = 'mivo-error-container-text';
  text.append(...headings(document, kind, details));
  container.append(text);
  screen.replaceChildren(container);
  screen.style.display = '';
  element.insertBefore(screen, element.firstChild);
  return screen;
}
