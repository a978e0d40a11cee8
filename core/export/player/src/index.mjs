// The page's entry: the `Mivo` global and the start-up of every ".mivo-viewport" element.
import { Box3, Color, Mat3, Mat4, MathUtil, Quaternion, Ray, Vec3 } from './math/index.mjs';
import { Mivo } from './Mivo.mjs';
import { Viewport } from './page/Viewport.mjs';

Mivo.Viewport = Viewport;
Object.assign(Mivo, { Math: MathUtil, Vec3, Quaternion, Mat3, Mat4, Color, Box3, Ray });

window.Mivo = Mivo;

function startViewers() {
  for (const element of document.querySelectorAll('.mivo-viewport')) {
    const scene = element.getAttribute('data-scene');
    if (scene !== null) new Mivo.Viewport().init(element, scene);
    else if (typeof window.mivoCreate === 'function') window.mivoCreate(element);
  }
}

window.addEventListener('load', startViewers);
